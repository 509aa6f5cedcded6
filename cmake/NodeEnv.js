// The node programs see the environment they were started with, as on the desktop (emscripten
// gives them a fixed one of its own): ctest's shard index, DOGWATCH_DATA and the like.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function() {
  if (typeof process == 'object' && process.env) Object.assign(ENV, process.env);
});
