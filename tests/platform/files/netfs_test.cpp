// Network file systems are told by the kernel's type number; a local folder and a missing
// path are not on one.
#include "platform/files/netfs.h"
#include "scratch.h"

namespace {

TEST(NetworkFileSystem, TheKernelTypesOfNetworkFileSystemsCount)
{
    struct Case {
        uint64_t type;
        bool network;
    } cases[] = { { 0x6969, true }, { 0xFF534D42, true }, { 0xFE534D42, true }, { 0x01021997, true },
        { 0xEF53, false } /* ext4 */, { 0x01021994, false } /* tmpfs */, { 0x65735546, false } /* fuse */ };
    for (const Case& c : cases)
        EXPECT_EQ(qb::files::IsNetworkFileSystemType(c.type), c.network) << std::hex << c.type;
}

class NetworkFileSystemPaths : public Scratch { };

TEST_F(NetworkFileSystemPaths, ALocalFolderAndAMissingPathAreNotOnANetwork)
{
    Put(P("a"), "x");
    EXPECT_FALSE(qb::files::IsOnNetworkFileSystem(P("a")));
    EXPECT_FALSE(qb::files::IsOnNetworkFileSystem(P("missing/b")));
    EXPECT_FALSE(qb::files::IsOnNetworkFileSystem(""));
}

} // namespace
