/*
 * Stores rendered samples as one file per sound, a fixed header followed by raw floats, and reads
 * them back only after checking them. The key hashed from a sound's text names the file, is
 * repeated in its header and seeds the checksum, so reader and writer must derive it the same way.
 * Writing goes through a temporary file and a rename. Reading renews the file's modification time,
 * which is what pruning sorts by. The process-wide folder setting sits apart from this, behind its
 * own mutex.
 */
#include "engine/audio/SoundCache.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <system_error>

#include <unistd.h>

namespace dw {

namespace {

constexpr char kMagic[8] = {'D', 'W', 'S', 'O', 'U', 'N', 'D', '1'};
// Stored in the machine's own byte order: written on a machine of the opposite order it reads back
// as 0x04030201, and the file is refused.
constexpr uint32_t kByteOrder = 0x01020304;

struct Header {
    char magic[8];
    uint64_t key;
    uint32_t rate;
    uint32_t byteOrder;
    uint64_t frames;
    uint64_t checksum;
};
// The struct goes to disk as it lies in memory, so its size is part of the format: 8 + 8 + 4 + 4 +
// 8 + 8 = 40, with no padding.
static_assert(sizeof(Header) == 40);

// Spreads every input bit over the whole word. Each step can be undone, so two different inputs
// never give the same result.
uint64_t mix(uint64_t h) {
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    return h ^ (h >> 33);
}

std::mutex folderMutex;
std::filesystem::path folderOfProcess;

}  // namespace

// Eight bytes at a time: the music's five megabytes are checked in about a millisecond.
uint64_t hashBytes(const void* data, size_t bytes, uint64_t seed) {
    const auto* p = static_cast<const unsigned char*>(data);
    // The length goes into the start value because the tail is padded with zeros; without it, data
    // ending in a zero byte could hash like the same data without that byte.
    uint64_t h = mix(seed ^ (bytes * 0x9E3779B97F4A7C15ull));
    size_t i = 0;
    // For 20 bytes this takes the words at 0 and 8 and leaves 4 bytes for the tail. The copy
    // through memcpy allows data at any alignment.
    for (; i + 8 <= bytes; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        h = (h ^ w) * 0x9E3779B97F4A7C15ull;
        h ^= h >> 29;
    }
    uint64_t tail = 0;
    if (bytes > i) std::memcpy(&tail, p + i, bytes - i);
    return mix(h ^ tail);
}

uint64_t SoundCache::keyOf(std::string_view text) {
    // With the version as seed, raising it changes the file names, so older files are simply not
    // found and stay until pruned.
    return hashBytes(text.data(), text.size(), kSynthVersion);
}

std::filesystem::path SoundCache::fileFor(uint64_t key) const {
    char name[32];
    std::snprintf(name, sizeof name, "%016llx.samples", static_cast<unsigned long long>(key));
    return folder_ / name;
}

SoundCache::Read SoundCache::read(uint64_t key, size_t frames, int rate, std::vector<float>& out,
                                  std::string& why) const {
    const std::filesystem::path file = fileFor(key);
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec) return Read::Missing;
    // The size follows from the caller's frame count and is checked before anything is allocated:
    // 44100 frames must give 40 + 176400 = 176440 bytes.
    const uintmax_t expected = sizeof(Header) + static_cast<uintmax_t>(frames) * sizeof(float);
    if (size != expected) {
        why = "it holds " + std::to_string(size) + " bytes, not " + std::to_string(expected);
        return Read::Bad;
    }
    std::ifstream in(file, std::ios::binary);
    Header h{};
    if (!in.read(reinterpret_cast<char*>(&h), sizeof h)) {
        why = "it cannot be read";
        return Read::Bad;
    }
    if (std::memcmp(h.magic, kMagic, sizeof kMagic) != 0 || h.byteOrder != kByteOrder) {
        why = "it is not a file of made sound";
        return Read::Bad;
    }
    if (h.key != key || h.rate != static_cast<uint32_t>(rate) || h.frames != frames) {
        why = "it was made from another sound";
        return Read::Bad;
    }
    std::vector<float> samples(frames);
    if (!in.read(reinterpret_cast<char*>(samples.data()),
                 static_cast<std::streamsize>(frames * sizeof(float)))) {
        why = "it cannot be read";
        return Read::Bad;
    }
    if (hashBytes(samples.data(), frames * sizeof(float), key) != h.checksum) {
        why = "its samples do not match their checksum";
        return Read::Bad;
    }
    // The caller's vector is touched only here, so a Missing or Bad result leaves it as it was.
    out = std::move(samples);
    // Marks the file as just used for prune(). A failure here is ignored, since the samples are
    // already good.
    std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now(), ec);
    return Read::Good;
}

void SoundCache::prune(uintmax_t maxBytes) const {
    struct File {
        std::filesystem::path path;
        std::filesystem::file_time_type used;
        uintmax_t bytes;
    };
    std::vector<File> files;
    uintmax_t total = 0;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
        // Temporary files end in ".part-" and a process id, so they are neither counted nor
        // removed while being written.
        if (it->path().extension() != ".samples") continue;
        std::error_code fe;
        const uintmax_t bytes = std::filesystem::file_size(it->path(), fe);
        const auto used = std::filesystem::last_write_time(it->path(), fe);
        if (fe) continue;
        files.push_back({it->path(), used, bytes});
        total += bytes;
    }
    std::sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.used < b.used; });
    // Oldest first, stopping as soon as the rest fits: files of 30, 20 and 25 MB under a limit of
    // 64 MB lose only the 30. A file that cannot be removed still counts, so the next one goes
    // too.
    for (const File& f : files) {
        if (total <= maxBytes) break;
        if (std::filesystem::remove(f.path, ec)) total -= f.bytes;
    }
}

bool SoundCache::write(uint64_t key, int rate, const std::vector<float>& samples,
                       std::string& why) const {
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    const std::filesystem::path file = fileFor(key);
    std::filesystem::path temp = file;
    // The process id keeps two processes making the same sound out of each other's temporary file.
    // It lies in the same folder, so the rename stays on one file system.
    temp += ".part-" + std::to_string(::getpid());
    Header h{};
    std::memcpy(h.magic, kMagic, sizeof kMagic);
    h.key = key;
    h.rate = static_cast<uint32_t>(rate);
    h.byteOrder = kByteOrder;
    h.frames = samples.size();
    h.checksum = hashBytes(samples.data(), samples.size() * sizeof(float), key);
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(&h), sizeof h);
        out.write(reinterpret_cast<const char*>(samples.data()),
                  static_cast<std::streamsize>(samples.size() * sizeof(float)));
        // Closing flushes the buffer, so a full disk may show only now; the stream is tested after
        // it, not before.
        out.close();
        if (!out) {
            std::filesystem::remove(temp, ec);
            why = "cannot write " + temp.string();
            return false;
        }
    }
    std::filesystem::rename(temp, file, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        why = "cannot write " + file.string() + " (" + ec.message() + ")";
        return false;
    }
    return true;
}

void setSoundCacheFolder(const std::filesystem::path& folder) {
    std::lock_guard<std::mutex> lock(folderMutex);
    folderOfProcess = folder;
}

std::filesystem::path soundCacheFolder() {
    // Returned by value, so the copy is finished while the lock is held and a later change of
    // folder cannot disturb it.
    std::lock_guard<std::mutex> lock(folderMutex);
    return folderOfProcess;
}

}  // namespace dw
