#pragma once
// Writing a file so that it is always either the old file or the new one.
//
// Calling sequence:
//   replaceFileAtomically(path, bytes, "QUOREL.INI");  // replace or create
//   createFileWhole(path, bytes, "QUOREL.INI");        // create, never replace
//
// Both write the new content as an unnamed file (O_TMPFILE) in the directory
// of the final file, flush and sync it, then put it in place with one link
// and rename (".NAME.quorel-tmp-xxxxxx" for the instant between them) or, for
// a new file, one link; then they sync the directory. Leftover temporary names
// of a writer killed in that instant are removed by the next write; no other
// file is ever removed. A symlink is followed to its final target, which is
// the file written; the symlink stays (a dangling one gets its target made).
//
// Error handling: replaceFileAtomically throws WriteFailure(nameForMessage),
// createFileWhole throws Failure("Cannot create file " + nameForMessage); in
// either case the file is exactly as it was and no temporary file is left.

#include <string>

namespace quorel {

// Replaces (or creates) the file at `path` by `bytes`. An existing file keeps
// its mode and, where the process may set it, its owner. Refused when the
// file or its directory is not writable, or when something other than a
// regular file stands in its place.
void replaceFileAtomically(const std::string& path, const std::string& bytes,
                           const std::string& nameForMessage);

// Creates the file at `path` holding `bytes`, whole or not at all; a dangling
// symlink at `path` is followed and its target created. Returns false,
// changing nothing, when a regular file of that name already exists (also
// one made meanwhile by another program).
bool createFileWhole(const std::string& path, const std::string& bytes,
                     const std::string& nameForMessage);

// Removes temporary files (".NAME.quorel-tmp-" and six small letters or
// digits, regular files only) that killed writers left beside the final
// target of `path`.
void removeStaleTemporaryFiles(const std::string& path);

// The final target of `path` after following symlinks (the path itself when
// it is none); a dangling link gives the missing file it points to.
std::string finalTarget(const std::string& path);

}  // namespace quorel
