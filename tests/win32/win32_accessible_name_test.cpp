// The names screen readers get for the controls of both forms. Wine keeps no
// annotations, so a recording annotation service, registered for this process
// under the system's class, shows what the binding hands over; the system's
// own service shows what a screen reader under Wine really hears.
#include "platform/win32/win32_accessible_name.h"

#include <gtest/gtest.h>
#include <oleacc.h>

#include <map>
#include <memory>
#include <string>

#include "app/main_window_layout.h"
#include "app/range_dialog.h"
#include "app/texts.h"
#include "platform/win32/win32_form_view.h"
#include "platform/win32/win32_wide_text.h"
#include "win32_test_support.h"

namespace hedgerow {
namespace {

// Keeps the last name each window was given; refuses everything else.
class RecordingAnnotations : public IAccPropServices, public IClassFactory {
 public:
  // Holds what the recorder keeps for one window.
  struct Name {
    std::wstring text;
    bool asTheClientName = false;  // OBJID_CLIENT, CHILDID_SELF, PROPID_ACC_NAME
  };
  // The map is keyed by window handle, so a later SetHwndPropStr for the same window overwrites
  // the earlier one and only the latest name shows.
  std::map<HWND, Name> names;
  // A test sets a failing code here to make SetHwndPropStr refuse the call and record nothing.
  HRESULT answer = S_OK;       // what SetHwndPropStr returns
  bool createsService = true;  // false: the class makes no object

  // One object answers as both the service and its class factory, so the factory registered in
  // SetUp hands out itself.
  STDMETHODIMP QueryInterface(REFIID id, void** object) override {
    if (id == IID_IUnknown || id == IID_IAccPropServices) {
      *object = static_cast<IAccPropServices*>(this);
    } else if (id == IID_IClassFactory) {
      *object = static_cast<IClassFactory*>(this);
    } else {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    return S_OK;
  }
  // Lives on the test's stack: counting references would change nothing.
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }

  // Aggregation is refused. With createsService false, every creation fails, which is how a
  // missing service is played.
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID id, void** object) override {
    *object = nullptr;
    if (outer || !createsService) return CLASS_E_CLASSNOTAVAILABLE;
    return QueryInterface(id, object);
  }
  STDMETHODIMP LockServer(BOOL) override { return S_OK; }

  STDMETHODIMP SetHwndPropStr(HWND window, DWORD object, DWORD child, MSAAPROPID property,
                              LPCWSTR text) override {
    // A refused call returns before storing, so names stays untouched; the refusing cases check
    // exactly this.
    if (FAILED(answer)) return answer;
    // The flag is true only when OBJID_CLIENT, CHILDID_SELF and PROPID_ACC_NAME come together; any
    // other target is still stored, but flagged false.
    names[window] = Name{text, object == static_cast<DWORD>(OBJID_CLIENT) &&
                                   child == CHILDID_SELF && property == PROPID_ACC_NAME};
    return answer;
  }

  // This and every other annotation call is refused with E_NOTIMPL and records nothing, so only
  // SetHwndPropStr can leave a trace in names.
  STDMETHODIMP SetPropValue(const BYTE*, DWORD, MSAAPROPID, VARIANT) override { return E_NOTIMPL; }
  STDMETHODIMP SetPropServer(const BYTE*, DWORD, const MSAAPROPID*, int, IAccPropServer*,
                             AnnoScope) override {
    return E_NOTIMPL;
  }
  STDMETHODIMP ClearProps(const BYTE*, DWORD, const MSAAPROPID*, int) override { return E_NOTIMPL; }
  STDMETHODIMP SetHwndProp(HWND, DWORD, DWORD, MSAAPROPID, VARIANT) override { return E_NOTIMPL; }
  STDMETHODIMP SetHwndPropServer(HWND, DWORD, DWORD, const MSAAPROPID*, int, IAccPropServer*,
                                 AnnoScope) override {
    return E_NOTIMPL;
  }
  STDMETHODIMP ClearHwndProps(HWND, DWORD, DWORD, const MSAAPROPID*, int) override {
    return E_NOTIMPL;
  }
  STDMETHODIMP ComposeHwndIdentityString(HWND, DWORD, DWORD, BYTE**, DWORD*) override {
    return E_NOTIMPL;
  }
  STDMETHODIMP DecomposeHwndIdentityString(const BYTE*, DWORD, HWND*, DWORD*, DWORD*) override {
    return E_NOTIMPL;
  }
  STDMETHODIMP SetHmenuProp(HMENU, DWORD, MSAAPROPID, VARIANT) override { return E_NOTIMPL; }
  STDMETHODIMP SetHmenuPropStr(HMENU, DWORD, MSAAPROPID, LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP SetHmenuPropServer(HMENU, DWORD, const MSAAPROPID*, int, IAccPropServer*,
                                  AnnoScope) override {
    return E_NOTIMPL;
  }
  STDMETHODIMP ClearHmenuProps(HMENU, DWORD, const MSAAPROPID*, int) override { return E_NOTIMPL; }
  STDMETHODIMP ComposeHmenuIdentityString(HMENU, DWORD, BYTE**, DWORD*) override {
    return E_NOTIMPL;
  }
  STDMETHODIMP DecomposeHmenuIdentityString(const BYTE*, DWORD, HMENU*, DWORD*) override {
    return E_NOTIMPL;
  }
};

class AnnotationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // COM must be initialised on this thread before a class object can be registered for it.
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    // Registering the recorder under CLSID_AccPropServices makes in-process creations of that
    // class inside this process reach the recorder instead of the system's service.
    // REGCLS_MULTIPLEUSE lets every creation get it.
    ASSERT_EQ(CoRegisterClassObject(CLSID_AccPropServices, static_cast<IClassFactory*>(&service),
                                    CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &registration_),
              S_OK);
  }
  void TearDown() override {
    // registration_ stays 0 when SetUp stopped before registering, so nothing is revoked then.
    // Revoking comes before CoUninitialize.
    if (registration_) CoRevokeClassObject(registration_);
    CoUninitialize();
  }

  RecordingAnnotations service;

 private:
  DWORD registration_ = 0;
};

// For each form, a control with an accessibleName must have exactly that text recorded as its
// client name. A control without one must have no entry. The map's size must equal the count of
// named controls, which shows that no other window was named.
TEST_F(AnnotationTest, EveryNamedControlOfBothFormsAndNoOtherGetsItsName) {
  for (const FormSpec* layout : {&mainWindowLayout(), &rangeDialogLayout()}) {
    SCOPED_TRACE(layout->name);
    // The map outlives each iteration; without clearing it, the first form's windows would count
    // against the second.
    service.names.clear();
    Win32FormView view(*layout);
    std::size_t named = 0;
    for (const ControlSpec& control : layout->controls) {
      SCOPED_TRACE(control.name);
      const auto found = service.names.find(view.controlWindow(control.name));
      if (control.accessibleName.empty()) {
        EXPECT_EQ(found, service.names.end());
        continue;
      }
      ++named;
      ASSERT_NE(found, service.names.end());
      EXPECT_EQ(found->second.text, wideFromUtf8(control.accessibleName));
      EXPECT_TRUE(found->second.asTheClientName);
    }
    EXPECT_EQ(service.names.size(), named);
  }
  // The ones a screen reader could not name from a label of their own.
  Win32FormView main(mainWindowLayout());
  // operator[] inserts an empty entry for a window that was never named, so a missing name fails
  // as a text mismatch.
  EXPECT_EQ(service.names[main.controlWindow("aggressionSlider")].text, L"Aggression");
  EXPECT_EQ(service.names[main.controlWindow("statusPane")].text, L"Status");
  EXPECT_EQ(service.names[main.controlWindow("blockList")].text, L"IP Ranges");
  EXPECT_EQ(service.names[main.controlWindow("guardIndicator")].text,
            wideFromUtf8(kGuardOnDescription));
  // The main window is still alive here, so the map now holds names from both forms.
  Win32FormView dialog(rangeDialogLayout());
  EXPECT_EQ(service.names[dialog.controlWindow("nameBox")].text, L"Profile Name");
  EXPECT_EQ(service.names[dialog.controlWindow("firstAddressBox")].text, L"Start of IP Range");
  EXPECT_EQ(service.names[dialog.controlWindow("lastAddressBox")].text, L"End of IP Range");
}

// Setting each description on the bound picture box must replace the name recorded under the same
// indicator window.
TEST_F(AnnotationTest, IndicatorNameFollowsItsDescription) {
  Win32FormView view(mainWindowLayout());
  const HWND indicator = view.controlWindow("guardIndicator");
  PictureBox& picture = bindMainWindowControls(view).guardIndicator;
  for (const std::string& description : guardDescriptions()) {
    SCOPED_TRACE(description);
    picture.setDescription(description);
    EXPECT_EQ(service.names[indicator].text, wideFromUtf8(description));
  }
}

// setAccessibleName must return true only when a service object is made and SetHwndPropStr
// succeeds; otherwise nothing may be stored.
TEST_F(AnnotationTest, AMissingOrRefusingServiceIsAnsweredFalse) {
  Win32FormView view(rangeDialogLayout());
  const HWND box = view.controlWindow("nameBox");
  struct Case {
    const char* what;
    bool createsService;
    HRESULT answer;
    bool stored;
  };
  for (const Case& c :
       {Case{"stores", true, S_OK, true}, Case{"not implemented", true, E_NOTIMPL, false},
        Case{"no service object", false, S_OK, false}}) {
    SCOPED_TRACE(c.what);
    service.names.clear();
    service.createsService = c.createsService;
    service.answer = c.answer;
    EXPECT_EQ(setAccessibleName(box, "Profile Name"), c.stored);
    EXPECT_EQ(service.names.count(box), c.stored ? 1u : 0u);
  }
  // No window, no name: the service is not asked.
  service.createsService = true;
  service.answer = S_OK;
  EXPECT_FALSE(setAccessibleName(nullptr, "Profile Name"));
  EXPECT_TRUE(service.names.empty());
}

// Asks the accessibility stack for the window's client object and reads its own name. Either
// failure returns a parenthesised marker that no control name used in these tests equals.
std::wstring accessibleNameOf(HWND window) {
  IAccessible* accessible = nullptr;
  if (FAILED(AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                        reinterpret_cast<void**>(&accessible)))) {
    return L"(no accessible object)";
  }
  // A VT_I4 holding CHILDID_SELF selects the object itself rather than one of its children.
  VARIANT self;
  VariantInit(&self);
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  BSTR name = nullptr;
  const HRESULT result = accessible->get_accName(self, &name);
  // The object is released at once. The BSTR belongs to the caller and is freed below;
  // SysFreeString accepts null.
  accessible->Release();
  std::wstring text = SUCCEEDED(result) && name ? std::wstring(name) : L"(no name)";
  SysFreeString(name);
  return text;
}

// The system's own service: Wine stores no annotation, and the indicator is
// still named by its description through its window text; Windows names it
// by the annotation. Both must say the current guard state.
TEST(SystemAnnotationTest, ScreenReaderHearsTheCurrentGuardState) {
  // This test has no fixture, so no recorder is registered and the system's own annotation service
  // answers.
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  {
    Win32FormView view(mainWindowLayout());
    const HWND indicator = view.controlWindow("guardIndicator");
    EXPECT_EQ(accessibleNameOf(indicator), wideFromUtf8(kGuardOnDescription));
    PictureBox& picture = bindMainWindowControls(view).guardIndicator;
    for (const std::string& description : guardDescriptions()) {
      SCOPED_TRACE(description);
      picture.setDescription(description);
      EXPECT_EQ(accessibleNameOf(indicator), wideFromUtf8(description));
    }
  }
  CoUninitialize();
}

}  // namespace
}  // namespace hedgerow
