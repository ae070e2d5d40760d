/*
 * Builds the two tables through which the layer's functions and COM classes are found at run time:
 * one pairs a module and function name with an address, the other a class id with the function
 * that makes its object. Both are plain lists with no lookup or state of their own, and each call
 * returns a fresh copy. An entry needs the declaration of its function, which is why the headers
 * of so many families meet here.
 */
#include "sys/exports.h"

#include "sys/a11y/uia.h"
#include "sys/d2d/d2d1.h"
#include "sys/d3d11/d3d11.h"
#include "sys/dwm/dwmapi.h"
#include "sys/dshow/dshow.h"
#include "sys/dwrite/dwrite.h"
#include "sys/kernel/file.h"
#include "sys/kernel/sysinfo.h"
#include "sys/kernel/version.h"
#include "sys/nls/locale.h"
#include "sys/nls/mlang.h"
#include "sys/print/document_target.h"
#include "sys/print/winspool.h"
#include "sys/shell/folders.h"
#include "sys/shell/shell_item.h"
#include "sys/shell/virtual_desktops.h"
#include "sys/spell/spell_checker_factory.h"
#include "sys/user/input.h"
#include "sys/user/metrics.h"
#include "sys/user/monitor.h"
#include "sys/user/sysparams.h"
#include "sys/user/window.h"
#include "sys/wic/wincodec.h"

namespace sys {
namespace {

// Takes a function of any signature and keeps only its address. The signature is lost here, so
// whoever calls through the result must first cast it back to the function's exact type, calling
// convention included.
template <typename F>
FARPROC as_farproc(F* function) {
  // Through void(*)(), the type that casts between function types go through without warning.
  return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(function));
}

}  // namespace

// Entries of one module need not stand together: uiautomationcore.dll appears in two places, so a
// search has to go through the whole list. GetDefaultPrinterW is listed twice with the same
// address, by name and as "#203", so both requests reach one function. Module names are written in
// lower case.
std::vector<exported_function> exported_functions() {
  return {
      {u"kernel32.dll", "GetFinalPathNameByHandleW", as_farproc(&GetFinalPathNameByHandleW)},
      {u"kernel32.dll", "GetComputerNameExW", as_farproc(&GetComputerNameExW)},
      {u"kernel32.dll", "LocaleNameToLCID", as_farproc(&LocaleNameToLCID)},
      {u"ntdll.dll", "RtlGetVersion", as_farproc(&RtlGetVersion)},
      {u"shell32.dll", "SHGetKnownFolderPath", as_farproc(&SHGetKnownFolderPath)},
      {u"shell32.dll", "SHCreateItemFromParsingName", as_farproc(&SHCreateItemFromParsingName)},
      {u"user32.dll", "GetSystemMetricsForDpi", as_farproc(&GetSystemMetricsForDpi)},
      {u"user32.dll", "AdjustWindowRectExForDpi", as_farproc(&AdjustWindowRectExForDpi)},
      {u"user32.dll", "SystemParametersInfoForDpi", as_farproc(&SystemParametersInfoForDpi)},
      {u"user32.dll", "GetDpiForWindow", as_farproc(&GetDpiForWindow)},
      {u"user32.dll", "GetCurrentInputMessageSource", as_farproc(&GetCurrentInputMessageSource)},
      {u"shcore.dll", "GetDpiForMonitor", as_farproc(&GetDpiForMonitor)},
      {u"d2d1.dll", "D2D1CreateFactory", as_farproc(&D2D1CreateFactory)},
      {u"d3d11.dll", "D3D11CreateDevice", as_farproc(&D3D11CreateDevice)},
      {u"dwrite.dll", "DWriteCreateFactory", as_farproc(&DWriteCreateFactory)},
      {u"dwmapi.dll", "DwmGetColorizationColor", as_farproc(&DwmGetColorizationColor)},
      {u"dwmapi.dll", "DwmExtendFrameIntoClientArea", as_farproc(&DwmExtendFrameIntoClientArea)},
      {u"dwmapi.dll", "DwmSetWindowAttribute", as_farproc(&DwmSetWindowAttribute)},
      {u"uiautomationcore.dll", "UiaReturnRawElementProvider", as_farproc(&UiaReturnRawElementProvider)},
      {u"uiautomationcore.dll", "UiaHostProviderFromHwnd", as_farproc(&UiaHostProviderFromHwnd)},
      {u"winspool.drv", "EnumPrintersW", as_farproc(&EnumPrintersW)},
      {u"winspool.drv", "GetDefaultPrinterW", as_farproc(&GetDefaultPrinterW)},
      {u"winspool.drv", "#203", as_farproc(&GetDefaultPrinterW)},
      {u"prntvpt.dll", "PTOpenProvider", as_farproc(&PTOpenProvider)},
      {u"prntvpt.dll", "PTConvertDevModeToPrintTicket", as_farproc(&PTConvertDevModeToPrintTicket)},
      {u"prntvpt.dll", "PTCloseProvider", as_farproc(&PTCloseProvider)},
      {u"uiautomationcore.dll", "UiaClientsAreListening", as_farproc(&UiaClientsAreListening)},
      {u"uiautomationcore.dll", "UiaRaiseAutomationEvent", as_farproc(&UiaRaiseAutomationEvent)},
  };
}

// An entry without a third value keeps the default context of 0x1 from exported_class.
// CLSID_ImmersiveShell names CLSCTX_LOCAL_SERVER instead, so it is listed for that context alone.
std::vector<exported_class> exported_classes() {
  return {
      {CLSID_CMultiLanguage, &nls::create_multi_language},
      {CLSID_SpellCheckerFactory, &spell::create_spell_checker_factory},
      {CLSID_WICImagingFactory, &wic::create_imaging_factory},
      {CLSID_PrintDocumentPackageTargetFactory, &print::create_document_target_factory},
      {CLSID_FilterGraph, &create_filter_graph},
      {CLSID_ImmersiveShell, &shell::create_immersive_shell, CLSCTX_LOCAL_SERVER},
  };
}

}  // namespace sys
