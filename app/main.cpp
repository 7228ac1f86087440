// Entry point of the quillbox executable.
#include <cstdio>

int main()
{
    std::printf("Quillbox: the application is not built yet; run `make test` to run the test suite.\n");
    return 0;
}
