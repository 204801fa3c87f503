#pragma once
// The local name of a downloaded mirror file: a path taken from a URL, made
// safe to use below the download folder.

#include <string>
#include <string_view>

// relative joined below folder, segment by segment ('/' and '\' separate):
// percent escapes are decoded (so the copy's names are those its links
// mean: "my%20file.html" is "my file.html"), except where the byte would
// be a separator, a control character or one of : * ? " < > |, or the
// segment would not be UTF-8; empty, "." and ".." segments (also decoded
// ones) are dropped and control characters and : * ? " < > | become '_', so
// the result never leaves the folder whatever the URL held. A relative path
// ending in '/' (or nothing left at all) names the folder's page,
// kFolderPageName (LocalNaming.h).
std::string MirrorPathBelow(std::string_view folder, std::string_view relative);

// The part of url (both without their scheme) below the folder of base,
// the page a copy was started from: whole path segments are compared, so
// "host/docs/img/a.png" below "host/docs/index.html" is "img/a.png". A URL
// outside that folder keeps the segments after those it shares with it.
std::string MirrorRelativePath(std::string_view base, std::string_view url);
