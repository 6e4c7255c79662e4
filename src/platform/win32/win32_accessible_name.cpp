#include "platform/win32/win32_accessible_name.h"

#include <oleacc.h>

#include <string>

#include "platform/win32/win32_wide_text.h"

namespace hedgerow {
namespace {

// The service is a COM object; the forms live on one thread, which has made
// no apartment of its own. A thread already in one (either kind) keeps it.
bool joinApartment() {
  thread_local const bool joined = [] {
    const HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    return SUCCEEDED(result) || result == RPC_E_CHANGED_MODE;
  }();
  return joined;
}

}  // namespace

bool setAccessibleName(HWND window, std::string_view name) {
  if (!window || !joinApartment()) return false;
  IAccPropServices* services = nullptr;
  if (FAILED(CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IAccPropServices, reinterpret_cast<void**>(&services))) ||
      !services) {
    return false;
  }
  const std::wstring wideName = wideFromUtf8(name);
  const HRESULT result = services->SetHwndPropStr(window, static_cast<DWORD>(OBJID_CLIENT),
                                                  CHILDID_SELF, PROPID_ACC_NAME, wideName.c_str());
  services->Release();
  return SUCCEEDED(result);
}

}  // namespace hedgerow
