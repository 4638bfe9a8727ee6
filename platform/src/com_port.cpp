/*
 * Maps a COM port number to a device path, preferring the environment.
 */
#include "platform/com_port.h"

#include <cstdlib>

namespace platform {
inline namespace cardbench __attribute__((visibility("default"))) {

std::string ComPortDevice(int comNumber) {
  std::string variable = "COM" + std::to_string(comNumber) + "_DEVICE";
  // An empty variable counts as unset, so COM3_DEVICE= still gives /dev/ttyS2.
  if (const char* mapped = std::getenv(variable.c_str()); mapped && *mapped) return mapped;
  return "/dev/ttyS" + std::to_string(comNumber - 1);
}

}  // namespace cardbench
}  // namespace platform
