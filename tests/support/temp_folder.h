// A private temporary folder for a test, a benchmark or one fuzz input: made under the temporary
// directory (the shared test main points it into the run's own home) and removed with all it
// holds when the object goes, even where the test took permissions away from what it made.
// Header only and free of GoogleTest, so fuzz and benchmark programs can use it too.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace qb::test {

class TempFolder {
public:
    // The folder's name is the prefix followed by six random characters.
    explicit TempFolder(const std::string& prefix = "quillbox")
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (mkdtemp(tmpl.data()))
            path = tmpl;
    }
    ~TempFolder() { Remove(); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder's path; empty when it could not be made.
    const std::string& Path() const { return path; }
    bool Made() const { return !path.empty(); }

    // Removes the folder now (once); the object then holds no folder.
    void Remove()
    {
        if (path.empty())
            return;
        namespace fs = std::filesystem;
        std::error_code ec;
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
        for (auto it = fs::recursive_directory_iterator(path, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
            if (!it->is_symlink(ec))
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path, ec);
        path.clear();
    }

private:
    std::string path;
};

} // namespace qb::test
