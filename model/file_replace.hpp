#pragma once
// Replacing a user's file as a whole: either the new contents are in place
// or the old file is untouched.

#include <string>

namespace talvor::zmt_impl {

/// Writes `contents` to a temporary file in the directory of `path` (of the
/// file a symbolic link at `path` points to), gives it the original file's
/// permission bits (and owner, where allowed), flushes it to disk and
/// renames it over the original. Returns false, leaving the original as it was, if any step fails.
bool ReplaceFileContents(const std::string& path, const std::string& contents);

}  // namespace talvor::zmt_impl
