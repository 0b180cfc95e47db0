#pragma once

#include <string>

#include "foundation/io/FileUtils.h"

namespace e2d {

/**
 * The desktop file layer. Resources live under one resource root folder (the place of the
 * phone's application bundle); user files under the XDG data folder; property lists are read in
 * XML or binary form and written as XML, atomically.
 */
class FileUtilsLinux : public FileUtils
{
public:
    ~FileUtilsLinux() override;

    /**
     * Chooses the resource root (the shell's --resources). A relative path is made absolute
     * against the current folder now; an empty one goes back to the default choice: $E2D_RESOURCES,
     * else "resources" beside the executable. A missing root is reported once on standard error.
     * Names resolved before are forgotten.
     */
    static void setResourceRoot(const std::string& path);
    /** The absolute resource root, without a trailing '/'; chosen on first use. */
    static const std::string& getResourceRoot();

    /** $XDG_DATA_HOME/velmor/ (or its fallback), created when missing. */
    std::string getWritablePath() const override;

    ValueMap getValueMapFromFile(const std::string& filename) override;
    ValueVector getValueVectorFromFile(const std::string& filename) override;
    /** XML property list, written atomically; false (and one line on standard error) on failure. */
    bool writeToFile(const ValueMap& dict, const std::string& fullPath) override;

protected:
    FileUtilsLinux();

    /** stat() succeeds; a folder counts. A relative path is taken inside the resource root. */
    bool isFileExistInternal(const std::string& path) const override;
    /** <root>/<directory><file> for a relative directory, <directory><file> for an absolute one,
     *  when it exists; else "". */
    std::string getFullPathForDirectoryAndFilename(const std::string& directory,
                                                   const std::string& filename) override;

private:
    friend class FileUtils;

    /** The resource lookup: a resource needs a name, as in an application bundle. */
    static std::string resourcePath(const std::string& directory, const std::string& filename);
};

} // namespace e2d
