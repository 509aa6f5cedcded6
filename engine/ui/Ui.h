#pragma once
// The screen overlay: canvas, rect placement, image, button, text, GUI texture, sprite
// renderer, virtual joystick, and the UI system that routes input to them.
#include "engine/core/Registry.h"
#include "engine/ui/Button.h"
#include "engine/ui/GuiTexture.h"
#include "engine/ui/Image.h"
#include "engine/ui/ScreenElement.h"
#include "engine/ui/SpriteRenderer.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/VirtualJoystick.h"

namespace dw {

// Registers Canvas, UiRect, Image, Button, Text, GuiTexture, SpriteRenderer, VirtualJoystick.
void registerUiTypes(Registry& r);

}  // namespace dw
