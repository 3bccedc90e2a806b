// Level tables through every reader: any text either loads or fails with a ContentError,
// never reads out of range or crashes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "content/ChallengeEndData.h"
#include "content/IData.h"
#include "content/LexorraData.h"
#include "content/RiddlesData.h"
#include "content/WordPetalsData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    auto run = [&](auto reader) {
        try {
            reader.ParseText(text, "fuzz");
        } catch (const lx::ContentError&) {
        }
    };
    run(lx::IData{});
    run(lx::LexorraData{});
    run(lx::RiddlesData{});
    run(lx::WordPetalsData{});
    run(lx::ChallengeEndData{});
    for (const auto& col : lx::LevelTable::GetColumnValues(text)) (void)lx::LevelTable::ParseInt(col);
    return 0;
}
