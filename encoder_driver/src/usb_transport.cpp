/*
 * Loads a USB library at run time and routes the driver's open, close, send, receive and abort
 * checks through it, all to one reader interface. The library is looked for by its plain name,
 * then beside this file; only the open tries to load it, and the other entries leave the library
 * untouched until it has loaded.
 */
#include "usb_transport.h"

#include <dlfcn.h>
#include <stdlib.h>

#include <algorithm>
#include <string>

#include "ZUV_USB.h"

namespace {

const UsbInterfaceGuid kReaderInterface = ZUV_USB_READER_INTERFACE;

// Once per process; never unloaded.
struct UsbLibrary {
  void* handle = nullptr;
  Search_USB_Fn search = nullptr;
  Connect_USB_Fn connect = nullptr;
  DisConnect_USB_Fn disconnect = nullptr;
  Write_USB_Fn write = nullptr;
  Read_USB_Fn read = nullptr;
};

UsbLibrary usbLibrary;

template <typename Function>
Function bind(void* handle, const char* name) {
  return reinterpret_cast<Function>(dlsym(handle, name));
}

bool loaded() { return usbLibrary.handle != nullptr; }

// The absolute folder of the file that holds this code (libTRKDRV32.so), with
// its slash; empty when unknown. dladdr names the file by the path it was
// loaded by, which may be relative to the folder current then: only while the
// file loads does that path still lead to it.
std::string loadedFolder() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&UsbOpenConn), &info) || !info.dli_fname) return "";
  char* real = realpath(info.dli_fname, nullptr);
  if (!real) return "";
  const std::string path = real;
  free(real);
  return path.substr(0, path.rfind('/') + 1);
}

// Taken during static initialisation, while the file is still loading, as the path dladdr reports
// may be relative to the folder current then.
const std::string ownFolder = loadedFolder();

void* openLibrary() {
  if (void* handle = dlopen(kUsbLibraryName, RTLD_NOW | RTLD_LOCAL)) return handle;
  return ownFolder.empty() ? nullptr
                           : dlopen((ownFolder + kUsbOwnLibrary).c_str(), RTLD_NOW | RTLD_LOCAL);
}

bool loadLibrary() {
  if (loaded()) return true;
  void* handle = openLibrary();
  if (!handle) return false;
  // Bound into a local first: a library lacking any of the five functions is closed and the global
  // stays unbound, so a later open tries again.
  UsbLibrary bound;
  bound.handle = handle;
  bound.search = bind<Search_USB_Fn>(handle, "Search_USB");
  bound.connect = bind<Connect_USB_Fn>(handle, "Connect_USB");
  bound.disconnect = bind<DisConnect_USB_Fn>(handle, "DisConnect_USB");
  bound.write = bind<Write_USB_Fn>(handle, "Write_USB");
  bound.read = bind<Read_USB_Fn>(handle, "Read_USB");
  if (!bound.search || !bound.connect || !bound.disconnect || !bound.write || !bound.read) {
    dlclose(handle);
    return false;
  }
  usbLibrary = bound;
  return true;
}

bool devicePresent() {
  int32_t count = 0;
  // Only Search_USB returning 1 counts; the count it fills is not looked at.
  return usbLibrary.search(kReaderInterface, &count) == 1;
}

}  // namespace

int UsbOpenConn(SessionRecord*) {
  if (!loadLibrary()) return 0;
  // Disconnecting first drops any earlier connection; when the first connect fails, one more
  // disconnect and connect is tried.
  usbLibrary.disconnect();
  if (!devicePresent()) return 0;
  if (usbLibrary.connect(kReaderInterface, 0) == 1) return 1;
  return usbLibrary.disconnect() == 1 && usbLibrary.connect(kReaderInterface, 0) == 1 ? 1 : 0;
}

int UsbClose(SessionRecord*) { return loaded() && usbLibrary.disconnect() == 1 ? 1 : 0; }

int UsbReceive(SessionRecord*, char* buffer, int room) {
  if (!loaded() || room <= 0) return 0;
  // The length the library reports is clamped to 0..room, so the caller is never told of more
  // bytes than its buffer holds.
  buffer[0] = 0;
  int32_t length = room;
  if (usbLibrary.read(ZUV_USB_READ, buffer, &length) != 1) return 0;
  return std::clamp<int32_t>(length, 0, room);
}

int UsbSend(SessionRecord*, const char* data, int length) {
  return loaded() && usbLibrary.write(ZUV_USB_WRITE, data, length) == 1 ? 1 : 0;
}

// Reports 1 (aborted) when the library never loaded or the reader no longer turns up in a search.
int UsbCheckAborted(SessionRecord*) { return loaded() && devicePresent() ? 0 : 1; }
