// Feeds arbitrary bytes to the key decoder in pieces at made-up times.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    KeyDecoder decoder(40);
    std::int64_t now = 0;
    std::size_t i = 0;
    while (i < size) {
        // Each piece: one byte giving its length and the time since the last one.
        const std::uint8_t control = data[i++];
        const std::size_t length = control & 0x0F;
        now += (control >> 4) * 8;
        const std::size_t n = length < size - i ? length : size - i;
        decoder.feed(std::string_view(reinterpret_cast<const char*>(data + i), n), now);
        i += n;
        if (decoder.msUntilExpiry(now) > 40) std::abort();
        while (decoder.hasInput()) {
            const Input in = decoder.popInput();
            // 0 would be a lone Alt press, which a terminal cannot report.
            if (!in.isMouse && (in.key == 0 || in.key > 255 || in.key < -165)) std::abort();
        }
    }
    decoder.expire(now + 1000);
    if (decoder.msUntilExpiry(now + 1000) != -1) std::abort();
    return 0;
}
