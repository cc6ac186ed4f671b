/*
 * Gives the platform's own file errors a category and wording, so that they travel in a
 * std::error_code like the system's.
 */
#include "platform/file_errors.h"

#include <string>

namespace tolvane::platform {
namespace {

class FileCategory final : public std::error_category {
  public:
    const char* name() const noexcept override { return "tolvane file"; }
    std::string message(int code) const override {
        switch (static_cast<FileErrc>(code)) {
            case FileErrc::not_a_regular_file:
                return "not a regular file";
            case FileErrc::not_a_folder_here:
                return "a link or a file stands where a folder was";
        }
        return "unknown file error";
    }
};

}  // namespace

const std::error_category& file_category() {
    // One instance serves every caller, because error codes are equal only when their categories
    // are the same object.
    static const FileCategory category;
    return category;
}

}  // namespace tolvane::platform
