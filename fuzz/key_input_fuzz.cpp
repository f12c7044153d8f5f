// Terminal input and key scripts of any content: the decoder never keeps a
// growing backlog, and a parsed script prints back to the same keys.
#include <string_view>
#include <vector>

#include "platform/headless.h"
#include "platform/keyboard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    plat::KeyDecoder decoder;
    std::vector<uint16_t> keys;
    // Fed in two pieces, as reads split them.
    decoder.feed(bytes.substr(0, size / 2), keys);
    decoder.feed(bytes.substr(size / 2), keys);
    decoder.flush(keys);
    if (decoder.pending()) __builtin_trap();

    std::vector<plat::ScriptKey> script, again;
    std::string error;
    if (plat::parse_key_script(bytes, script, error)) {
        if (!plat::parse_key_script(plat::format_key_script(script), again, error)) __builtin_trap();
        if (again.size() != script.size()) __builtin_trap();
        for (size_t i = 0; i < script.size(); ++i)
            if (again[i].code != script[i].code || again[i].waiting != script[i].waiting) __builtin_trap();
    }
    return 0;
}
