// quillbox-rez as a program: compile, then list and extract; forks in every container.
#include "platform/resources/forkbytes.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/wait.h>

namespace {

// The result of one run of the program. A status of -1 means that no exit code was obtained,
// because the pipe could not be opened or the process did not end normally. The text in out is raw
// standard output and may contain zero bytes.
struct Outcome {
    int status = -1;
    std::string out;
};

// The command goes through a shell, which takes everything between single quotes literally except
// the quote itself. That one is written by closing, adding an escaped quote and opening again, so
// it's becomes 'it'\''s'.
std::string Quote(const std::string& s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

Outcome Rez(const std::vector<std::string>& args)
{
    std::string cmd = Quote(QB_REZ_EXE);
    for (const std::string& a : args)
        cmd += " " + Quote(a);
    cmd += " 2>/dev/null";
    Outcome r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return r;
    char buf[4096];
    size_t n;
    // Reads to the end before pclose, so the child cannot block on a full pipe. Appending by
    // length keeps zero bytes, which extracted resources contain.
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        r.out.append(buf, n);
    const int st = pclose(p);
    // pclose returns a wait status, and WEXITSTATUS has a meaning only after a normal exit.
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

class RezCli : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder_.Made()); }
    std::string Path(const std::string& n) const { return dir_ + "/" + n; }
    void Write(const std::string& name, const std::string& bytes)
    {
        std::ofstream(Path(name), std::ios::binary) << bytes;
    }
    void Write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        Write(name, std::string(bytes.begin(), bytes.end()));
    }
    qb::test::TempFolder folder_ { "qb-rezcli" };
    // Initialised from folder_, so it must stay declared after it.
    std::string dir_ = folder_.Path();
};

TEST_F(RezCli, CompileListExtractRoundTrip)
{
    Write("in.r",
        "'STR ' 301 \"Default \xE2\x80\xA2 text\" purgeable { \"Oops\" }\n"
        "STR# 131 { [2] \"two\"; }\n"
        "'PNG ' 5 { hex \"89504E47\"; }\n");
    ASSERT_EQ(Rez({ "compile", "-o", Path("out.rsrc"), Path("in.r") }).status, 0);

    Outcome list = Rez({ "list", Path("out.rsrc") });
    ASSERT_EQ(list.status, 0);
    // Columns are type, ID, name, attributes and size. Purgeable shows as 32, and STR# 131 has 7
    // bytes: a two-byte count, an empty first string (1) and "two" with its length byte (4).
    EXPECT_EQ(list.out,
        "STR \t301\tDefault \xE2\x80\xA2 text\t32\t5\n"
        "STR#\t131\t\t0\t7\n"
        "PNG \t5\t\t0\t4\n");

    EXPECT_EQ(Rez({ "extract", Path("out.rsrc"), "STR ", "301" }).out, "\x04Oops");
    EXPECT_EQ(Rez({ "extract", Path("out.rsrc"), "STR", "301" }).out, "\x04Oops"); // padded
    // The length is given because a plain literal would end at its first zero byte.
    EXPECT_EQ(Rez({ "extract", Path("out.rsrc"), "STR#", "131" }).out, std::string("\0\2\0\3two", 7));
    EXPECT_EQ(Rez({ "extract", Path("out.rsrc"), "PNG ", "5" }).out, "\x89PNG");
}

TEST_F(RezCli, ReadsSidecarsAppleSingleAndBareForks)
{
    const std::vector<uint8_t> fork = qb::test::ClassicFork();
    Write("bare", fork);
    Write("doc.txt", "data");
    // The fork is only in the "._" sidecar; the loop below asks for doc.txt itself, so the tool
    // has to find its partner.
    Write("._doc.txt", qb::test::Container(0x00051607, fork, {}));
    Write("single", qb::test::Container(0x00051600, fork, { 'd', 'a', 't', 'a' }));
    const std::string expected = "STR \t128\tHello\t32\t3\n"
                                 "STR \t-400\t\t20\t4\n"
                                 "ICN#\t1\ticon\t0\t4\n";
    for (const char* name : { "bare", "doc.txt", "single" }) {
        Outcome r = Rez({ "list", Path(name) });
        EXPECT_EQ(r.status, 0) << name;
        EXPECT_EQ(r.out, expected) << name;
        EXPECT_EQ(Rez({ "extract", Path(name), "ICN#", "1" }).out, "\xDE\xAD\xBE\xEF") << name;
        // The expected literal is split because \x takes every hex digit that follows, and a, b
        // and c are hex digits.
        EXPECT_EQ(Rez({ "extract", Path(name), "STR ", "-400" }).out,
            "\x03"
            "abc")
            << name;
    }
}

TEST_F(RezCli, FailuresExitWithAnError)
{
    std::vector<uint8_t> damaged = qb::test::ClassicFork();
    damaged.resize(damaged.size() - 3);
    Write("damaged", damaged);
    Write("bad.r", "TEXT 1 { nonsense; }\n");
    Write("ok", qb::test::ClassicFork());
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    // Status 1 is for a well-formed command whose work fails, 2 for a command line that cannot be
    // run, such as compile without -o. The ID 70000 does not fit in 16 signed bits.
    const Case cases[] = {
        { { "list", Path("missing") }, 1 },
        { { "list", Path("damaged") }, 1 },
        { { "extract", Path("ok"), "TEXT", "1" }, 1 },
        { { "extract", Path("ok"), "TOOLONG", "1" }, 1 },
        { { "extract", Path("ok"), "ICN#", "70000" }, 1 },
        { { "compile", "-o", Path("x.rsrc"), Path("bad.r") }, 1 },
        { { "compile", Path("bad.r") }, 2 },
        { { "frobnicate" }, 2 },
    };
    for (const Case& c : cases) {
        Outcome r = Rez(c.args);
        EXPECT_EQ(r.status, c.status) << c.args[0] << " " << c.args.back();
        EXPECT_TRUE(r.out.empty());
    }
    EXPECT_FALSE(std::filesystem::exists(Path("x.rsrc"))); // a failed compile writes nothing
}

} // namespace
