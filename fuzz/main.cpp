// vrd7_fuzz                           lists the targets, each with the number of runs that makes a brief one
// vrd7_fuzz TARGET --write FOLDER     writes the target's valid inputs
// vrd7_fuzz TARGET [ARGUMENT...]      is libFuzzer for that target; given files in place of folders, it replays them
#include "fuzz/target.h"
#include "host/kx/arena.h"
#include "host/kx/low_stack.h"
#include "shared/text.h"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <map>

extern "C" int LLVMFuzzerRunDriver(int* argc, char*** argv, int (*run)(const vrd7::u8* data, std::size_t size));

// Local variables must stay on the low stack. What can leak is the platform's memory, and the targets count that.
extern "C" const char* __asan_default_options()
{
    return "detect_stack_use_after_return=0:detect_leaks=0:quarantine_size_mb=32";
}

extern "C" const char* __ubsan_default_options()
{
    return "print_stacktrace=1";
}

namespace vrd7::fuzz {
namespace {

constexpr std::string_view pieceMark = "\n~next~\n";

std::map<std::string_view, Target>& targets()
{
    static std::map<std::string_view, Target> known;
    return known;
}

const Target* chosen = nullptr;

int runChosen(const u8* data, std::size_t size)
{
    chosen->feed({data, size});
    return 0;
}

int writeValidInputs(const std::string& folder)
{
    const Inputs inputs = chosen->validInputs();
    require(chosen->feed(inputs.front()), "a sound input is accepted");
    int number = 0;
    for (const ByteVector& input : inputs) {
        std::ofstream file{folder + "/valid-" + std::to_string(++number), std::ios::binary};
        if (!(file << asText(input)))
            return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}

int runProgram(int argc, char** argv)
{
    const auto found = argc > 1 ? targets().find(argv[1]) : targets().end();
    if (found == targets().end()) {
        for (const auto& [name, target] : targets())
            std::cout << name << ' ' << target.briefRuns << '\n';
        return argc > 1 ? EXIT_FAILURE : EXIT_SUCCESS;
    }
    chosen = &found->second;
    if (argc == 4 && std::string_view{argv[2]} == "--write")
        return writeValidInputs(argv[3]);
    --argc;
    ++argv;
    return LLVMFuzzerRunDriver(&argc, &argv, runChosen);
}

} // namespace

Registration::Registration(const Target& target)
{
    targets().emplace(target.name, target);
}

void require(bool holds, std::string_view promise)
{
    if (holds)
        return;
    std::cerr << "BROKEN PROMISE: " << promise << '\n';
    std::abort();
}

ByteVector copyOf(Bytes bytes)
{
    return {bytes.begin(), bytes.end()};
}

ByteVector copyOf(std::string_view text)
{
    return copyOf(asBytes(text));
}

ByteVector joined(const Inputs& pieces)
{
    ByteVector input;
    for (const ByteVector& piece : pieces) {
        if (&piece != &pieces.front())
            input.insert(input.end(), pieceMark.begin(), pieceMark.end());
        input.insert(input.end(), piece.begin(), piece.end());
    }
    return input;
}

Inputs piecesOf(Bytes input, std::size_t count)
{
    Inputs pieces(count);
    std::string_view rest = asText(input);
    for (ByteVector& piece : pieces) {
        piece = copyOf(rest.substr(0, rest.find(pieceMark)));
        rest.remove_prefix(std::min(rest.size(), piece.size() + pieceMark.size()));
    }
    return pieces;
}

} // namespace vrd7::fuzz

int main(int argc, char** argv)
{
    // Leaves the controller some 20 MB, or an input that claims a huge length would take a minute to fill its block.
    const vrd7::host::os::Block ballast{610 << 20};
    int result = EXIT_FAILURE;
    vrd7::host::runOnLowStack([&] { result = vrd7::fuzz::runProgram(argc, argv); });
    return result;
}
