/*
 * Makes each prefix ending before a '/', then the whole path, returning the first nonzero
 * MakeFolder result.
 */
#include "platform/files/folder_tree.h"

#include "platform/files/files.h"

namespace zov {

int MakeFolderWithParents(const std::string& osPath) {
  for (std::size_t slash = osPath.find('/', 1); slash != std::string::npos; slash = osPath.find('/', slash + 1))
    if (int rc = MakeFolder(osPath.substr(0, slash))) return rc;
  return MakeFolder(osPath);
}

}  // namespace zov
