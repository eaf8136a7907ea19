// The in-process server's entry points: its one class and its registration.
#include "ImagingServer.h"

#include <StandInCom.h>
#include <StandInServer.h>
#include <olectl.h>

namespace {

// Set on process attach and read by DllRegisterServer, which writes this module's own path as the
// in-process server.
HMODULE g_module = nullptr;

// Spells the same GUID as CLSID_ImagingFactory; if the two differ, COM loads this module for a
// class that DllGetClassObject refuses.
constexpr wchar_t kClassKey[] = L"CLSID\\{9D2F4A61-3C7E-4B85-A0D3-6E1B7F2C5A94}";

class FactoryClass final : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override
    {
        // Answers both IClassFactory and IUnknown with this one object.
        return standin::QueryFromTable(riid, out, {{&IID_IClassFactory, this}});
    }
    // Static: the server never unloads, so counting would change nothing.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        standin::ComRef<IImagingFactory> factory;
        // MakeImagingFactory's reference stays in factory and is dropped on return, so the caller
        // holds only the reference QueryInterface adds; when QueryInterface fails, the new factory
        // is freed and *out stays null.
        const HRESULT hr = MakeImagingFactory(factory.put());
        if (FAILED(hr))
            return hr;
        return factory->QueryInterface(riid, out);
    }
    // Nothing to count, since DllCanUnloadNow always refuses to unload.
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

// One static instance for the module's life; nothing ever deletes it, which is why AddRef and
// Release return fixed numbers.
FactoryClass g_class;

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        g_module = instance;
    return TRUE;
}

__declspec(dllexport) HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID riid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // Only the factory's CLSID is served.
    if (!IsEqualCLSID(clsid, CLSID_ImagingFactory))
        return CLASS_E_CLASSNOTAVAILABLE;
    return g_class.QueryInterface(riid, out);
}

// Each thread keeps the system's factory it made, so the library stays loaded.
__declspec(dllexport) HRESULT STDAPICALLTYPE DllCanUnloadNow() { return S_FALSE; }

__declspec(dllexport) HRESULT STDAPICALLTYPE DllRegisterServer()
{
    return standin::RegisterInProcServer(g_module, kClassKey, L"Velmora imaging factory");
}

__declspec(dllexport) HRESULT STDAPICALLTYPE DllUnregisterServer()
{
    return standin::UnregisterInProcServer(kClassKey);
}

}  // extern "C"
