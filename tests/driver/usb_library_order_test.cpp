// The USB library the loader finds by file name, as it would the system's,
// comes before the driver's own. ctest runs this with LD_LIBRARY_PATH at
// SYSTEM_USB_DIR, which holds the fake library; the driver's own, under this
// executable's folder, is the one that lacks Read_USB.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "session.h"
#include "usb_transport.h"

namespace {

TEST(UsbLibraryOrder, TheLibraryFoundByNameComesFirst) {
  auto session = NewSessionRecord();
  ASSERT_EQ(UsbOpenConn(session.get()), 1);
  void* library = dlopen(kUsbLibraryName, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(library, nullptr);
  Dl_info info{};
  ASSERT_NE(dladdr(dlsym(library, "Read_USB"), &info), 0);
  EXPECT_EQ(std::string(info.dli_fname), std::string(SYSTEM_USB_DIR) + "/" + kUsbLibraryName);
  dlclose(library);
  EXPECT_EQ(UsbClose(session.get()), 1);
}

}  // namespace
