// Writes the image fuzz target's seeds into the folder given as the only argument: one file per
// fixture of the test writers, so no binary seed is kept in the tree.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "support/ContainerWriters.h"
#include "support/ImageWriters.h"

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
        return 2;
    }
    std::vector<e2d_test::NamedFile> files = e2d_test::librarySamples();
    for (e2d_test::NamedFile& file : e2d_test::containerSamples())
        files.push_back(std::move(file));
    for (const e2d_test::NamedFile& file : files)
    {
        if (file.bytes.empty())
        {
            std::fprintf(stderr, "the writer of %s gave no bytes\n", file.name.c_str());
            return 1;
        }
        const std::string path = std::string(argv[1]) + "/" + file.name;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(file.bytes.data()), std::streamsize(file.bytes.size()));
        if (!out)
        {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
