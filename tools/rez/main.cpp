// quillbox-rez: compiles resource sources into a resource file, and lists or extracts the
// resources of any file.
#include "platform/base/intlimits.h"
#include "platform/files/forks.h"
#include "platform/resources/resfork.h"
#include "tools/rez/compiler.h"
#include "tools/rez/forkfile.h"
#include "tools/rez/macroman.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Status 2 marks a wrong command line; Fail returns 1 for a command that was understood but did
// not succeed.
int Usage()
{
    std::fprintf(stderr,
        "usage: quillbox-rez compile -o OUT [-I DIR]... SOURCE\n"
        "       quillbox-rez list FILE\n"
        "       quillbox-rez extract FILE TYPE ID\n");
    return 2;
}

int Fail(const std::string& msg)
{
    std::fprintf(stderr, "quillbox-rez: %s\n", msg.c_str());
    return 1;
}

// Options and the source may come in any order. A final -o or -I without a value matches no branch
// and ends in Usage, as does a second source name. "-Iinc" and "-I inc" mean the same.
int Compile(int argc, char** argv)
{
    std::string out, source;
    qb::rez::Options options;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "-o" && i + 1 < argc)
            out = argv[++i];
        else if (a == "-I" && i + 1 < argc)
            options.includeDirs.push_back(argv[++i]);
        else if (a.size() > 2 && a.compare(0, 2, "-I") == 0)
            options.includeDirs.push_back(a.substr(2));
        else if (!a.empty() && a[0] != '-' && source.empty())
            source = a;
        else
            return Usage();
    }
    if (out.empty() || source.empty())
        return Usage();
    std::vector<qb::rez::Resource> resources;
    std::string error;
    // Compiling and building happen in memory, and the output is written last, so an error in the
    // source leaves an existing output file alone.
    if (!qb::rez::CompileFile(source, options, resources, error))
        return Fail(error);
    std::vector<uint8_t> fork;
    if (!qb::rez::BuildFork(resources, fork, error))
        return Fail(error);
    if (OSErr err = qb::forks::WriteFileAtomically(out, fork))
        return Fail(out + ": cannot write (error " + std::to_string(err) + ")");
    return 0;
}

// True with an empty `fork` leaves `map` as the caller made it, so loops over its entries run zero
// times. Entries give data as offsets into `fork`, so the caller must keep both together.
bool ReadMap(const std::string& path, std::vector<uint8_t>& fork, qb::res::ForkMap& map, std::string& error)
{
    if (!qb::rez::ReadForkOf(path, fork, error))
        return false;
    if (fork.empty())
        return true; // an empty resource fork: no resources
    if (qb::res::ReadForkMap(fork, map) != noErr) {
        error = path + ": not a resource fork, or a damaged one";
        return false;
    }
    return true;
}

// Takes the high byte first: 0x54455854 gives "TEXT". The bytes are Roman, hence the conversion
// before they are printed.
std::string CodeText(uint32_t code)
{
    std::string s;
    for (int i = 0; i < 4; ++i)
        s += char(code >> (24 - 8 * i));
    return qb::rez::RomanToUtf8(s);
}

int List(const std::string& path)
{
    std::vector<uint8_t> fork;
    qb::res::ForkMap map;
    std::string error;
    if (!ReadMap(path, fork, map, error))
        return Fail(error);
    for (const auto& e : map.entries) {
        const std::string name = e.hasName ? qb::rez::RomanToUtf8(e.name) : std::string();
        // An unnamed resource still gets its empty column, so the fields after the name keep their
        // places.
        std::printf("%s\t%d\t%s\t%u\t%u\n", CodeText(e.type).c_str(), int(e.id), name.c_str(),
            unsigned(e.attrs), unsigned(e.dataSize));
    }
    // Buffered output may fail only when it is flushed, so the exit status waits for that.
    return std::fflush(stdout) == 0 ? 0 : Fail("cannot write the listing");
}

int Extract(const std::string& path, const std::string& typeText, const std::string& idText)
{
    std::string roman;
    char32_t bad = 0;
    // The length is checked after conversion, so it counts Roman bytes: an accented letter may
    // take two bytes in UTF-8 but only one here.
    if (!qb::rez::Utf8ToRoman(typeText, roman, bad) || roman.empty() || roman.size() > 4)
        return Fail("a type is one to four characters: " + typeText);
    // Types are four bytes, padded with spaces, so STR on the command line finds 'STR '.
    roman.resize(4, ' ');
    uint32_t type = 0;
    // The unsigned loop variable matters: a negative char would sign-extend and overwrite the
    // bytes already shifted in.
    for (unsigned char c : roman)
        type = (type << 8) | c;
    char* end = nullptr;
    errno = 0;
    const long id = std::strtol(idText.c_str(), &end, 10);
    // `*end` catches trailing text such as "12x" and errno a number too large for long. Empty
    // input needs its own test, since strtol then stops at the terminator and returns 0.
    if (idText.empty() || *end || errno || id < kMinSInt16 || id > kMaxSInt16)
        return Fail("an ID is a number from -32768 to 32767: " + idText);

    std::vector<uint8_t> fork;
    qb::res::ForkMap map;
    std::string error;
    if (!ReadMap(path, fork, map, error))
        return Fail(error);
    for (const auto& e : map.entries) {
        if (e.type != type || e.id != id)
            continue;
        // A resource without data succeeds with no output; fwrite is not called for it.
        if (e.dataSize && std::fwrite(fork.data() + e.dataOffset, 1, e.dataSize, stdout) != e.dataSize)
            return Fail("cannot write the data");
        return std::fflush(stdout) == 0 ? 0 : Fail("cannot write the data");
    }
    return Fail(path + ": no resource '" + CodeText(type) + "' " + std::to_string(id));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    const std::string command = argv[1];
    if (command == "compile")
        return Compile(argc, argv);
    if (command == "list" && argc == 3)
        return List(argv[2]);
    if (command == "extract" && argc == 5)
        return Extract(argv[2], argv[3], argv[4]);
    return Usage();
}
