/*
 * Maps indicator images and the program icon to resource handles, loading each from the running
 * module on first request and keeping the handle in a function-local map for later calls.
 */
#include "platform/win32/win32_images.h"

#include <map>
#include <utility>

#include "platform/win32/resource_ids.h"

namespace hedgerow {

HBITMAP bitmapFor(ImageId image) {
  int resource = 0;
  switch (image) {
    case ImageId::GuardOn:
      resource = IDB_GUARD_ON;
      break;
    case ImageId::GuardOff:
      resource = IDB_GUARD_OFF;
      break;
    case ImageId::None:
    case ImageId::Icon:
      return nullptr;
  }
  // Keyed by resource number; a failed load is stored as null too, so a missing resource is not
  // looked up again.
  static std::map<int, HBITMAP> loaded;
  auto found = loaded.find(resource);
  if (found != loaded.end()) return found->second;
  auto* bitmap = static_cast<HBITMAP>(LoadImageA(
      GetModuleHandleA(nullptr), MAKEINTRESOURCEA(resource), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
  loaded.emplace(resource, bitmap);
  return bitmap;
}

HICON iconFor(ImageId image, int size) {
  if (image != ImageId::Icon) return nullptr;
  // Keyed by pixel size, so each size asked for is loaded once; asking for 16 and 32 gives two
  // entries.
  static std::map<int, HICON> loaded;
  auto found = loaded.find(size);
  if (found != loaded.end()) return found->second;
  auto* icon =
      static_cast<HICON>(LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDI_HEDGEROW),
                                    IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
  if (!icon) icon = LoadIconA(nullptr, MAKEINTRESOURCEA(32512));  // IDI_APPLICATION
  loaded.emplace(size, icon);
  return icon;
}

}  // namespace hedgerow
