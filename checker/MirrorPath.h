#pragma once
// The local name of a downloaded mirror file: a path taken from a URL, made
// safe to use below the download folder.

#include <string>
#include <string_view>

// relative joined below folder, segment by segment ('/' and '\' separate):
// empty, "." and ".." segments are dropped and control characters and
// : * ? " < > | become '_', so the result never leaves the folder whatever
// the URL held. Nothing left gives "[default].html" below the folder.
std::string MirrorPathBelow(std::string_view folder, std::string_view relative);

// Whether path, a name below folder, leads through a folder that is a
// symbolic link: each folder between folder (not counted: the user chose it)
// and the last part of path (not counted: a file is never opened through a
// link) is looked at as it stands, up to the first one missing (made afresh
// later). A link there could send a download anywhere the user may write.
// False for a path that is not below folder.
bool MirrorPathCrossesLink(std::string_view folder, std::string_view path);
