#pragma once
// Merging the favourites of two running copies. Both copies load
// Favorites.xml, change their own tree and save it later; ids are handed out
// by each copy on its own, so two copies may give the same id to different
// entries. An entry is therefore known by where it sits and what it is
// called: the names of the folders above it, its tag and its "Name" (the
// n-th entry of that name in one folder is told apart by n). A save takes
// the tree in the file as it stands and applies only what this copy changed
// since it loaded or last saved: its removals, its new and its edited
// entries; an id of this copy's that the file already gives to another
// entry is numbered anew, in the file and in this copy's tree alike.

#include <map>
#include <string>
#include <vector>

class CXmlNode;

// Folders, empty-element tags and items are favourites; every other node
// is not shown and a merge leaves it as the file has it.
bool IsFavoriteNode(const CXmlNode& node);

// Every favourite below top (the "Favorites" element) by its identity, with
// its markup; favourites below nodes that are not shown are left out.
using FavoriteSnapshot = std::map<std::string, std::string>;
FavoriteSnapshot SnapshotFavorites(const CXmlNode& top);

// Applies to fileTop (the "Favorites" element read from the file) what own
// changed against base (the snapshot own was loaded or last saved as). A
// folder this copy removed stays when the file still holds favourites in it
// that this copy never saw. Ids are counted on from firstId (or above the
// file's highest). Returns the nodes of own whose id was numbered anew.
std::vector<CXmlNode*> MergeFavoritesInto(CXmlNode& fileTop, CXmlNode& own, const FavoriteSnapshot& base,
                                          unsigned firstId);
