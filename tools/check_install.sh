#!/usr/bin/env bash
# Checks the install as host developers and packagers use it.
# - BUILD_DIR installed into a scratch prefix: two hosts built against it with
#   pkg-config alone (its flags naming the prefix's folders) read the installed
#   simulator's card, examples/read_tracks.c over TCP/IP and, built as C++ with
#   functions named as the driver's internals (tests/install/read_tracks.cpp),
#   over USB through the installed USB stand-in on the simulator's
#   pseudo-terminal. The hosts run with LD_LIBRARY_PATH, as hosts of any library
#   in a folder the loader does not search. A system's USB library comes first:
#   the driver asks the loader for one by name before taking its own, and no
#   folder of the driver's run path holds one. A host that loads the driver by a
#   relative path and then changes folder still gets the driver's own.
# - A packager's build for /usr, its library folder an absolute path as some
#   distributions give it, without tests or GoogleTest (nor the console, to stay
#   quick), staged with DESTDIR: pkg-config gives its libraries as a system
#   package's; installed again with a prefix chosen then, its files name that.
# Each library folder holds only the public libraries, their soname links,
# pkgconfig/ and the project's own folder.
#   tools/check_install.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
scratch=$(mktemp -d)
sim_pid=""
packager_pid=""
trap '[ -z "$sim_pid" ] || kill "$sim_pid" 2>/dev/null; [ -z "$packager_pid" ] || wait "$packager_pid"
      rm -rf "$scratch"' EXIT

check_libdir() {
  ls -A "$1" | diff -u - <(printf '%s\n' cardbench libTRKDRV32.so libTRKDRV32.so.2 libTRKDRV32.so.2.0.0 \
    libZUV_ETHERNET.so libZUV_ETHERNET.so.1 libZUV_ETHERNET.so.1.0.0 pkgconfig) ||
    { echo "install: $1 holds more or less than the public libraries" >&2; exit 1; }
}

# Sets flags to pkg-config's for library $1 from the files in folder $2, which
# must be $3; /usr/lib64 counts as a system folder, as where it is the library
# folder.
pc_flags() {
  flags=$(PKG_CONFIG_LIBDIR=$2 PKG_CONFIG_SYSTEM_LIBRARY_PATH=/usr/lib64 pkg-config --cflags --libs "$1")
  flags=${flags% }
  [ "$flags" = "$3" ] || { echo "install: pkg-config gives $1 '$flags', not '$3'" >&2; exit 1; }
}

# The packager's build runs while the hosts wait for the simulator.
packager=$scratch/packager
(cmake -S . -B "$packager" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
   -DCMAKE_INSTALL_LIBDIR=/usr/lib64 -DBUILD_TESTING=OFF -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
   -DBENCH_BUILD_CONSOLE=OFF --no-warn-unused-cli &&
 cmake --build "$packager" && DESTDIR=$scratch/stage cmake --install "$packager") >"$scratch/packager.log" 2>&1 &
packager_pid=$!

prefix=$scratch/prefix
cmake --install "$1" --prefix "$prefix" >/dev/null
libdir=$prefix/$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$1/CMakeCache.txt")
check_libdir "$libdir"
# No folder of the driver's run path holds a libZUV_USB.so: the loader searches
# them before its cache and default folders, where a system's would be.
runpath=$(readelf -d "$libdir/libTRKDRV32.so.2" | sed -n 's/.*(R\(UN\)\?PATH).*\[\(.*\)\]$/\2/p')
IFS=: read -ra folders <<<"$runpath"
for folder in "${folders[@]}"; do
  folder=${folder//\$\{ORIGIN\}/$libdir}
  folder=${folder//\$ORIGIN/$libdir}
  [ ! -e "$folder/libZUV_USB.so" ] ||
    { echo "install: the driver's run path finds $folder/libZUV_USB.so before a system's" >&2; exit 1; }
done
ldd "$prefix/bin/cardbench" "$libdir/cardbench/usb/libZUV_USB.so" >"$scratch/ldd"
if grep "not found" "$scratch/ldd"; then exit 1; fi
nm -D --defined-only "$libdir/cardbench/libbenchplatform.so" >"$scratch/nm"
if grep -v " _ZNK\?8platform9cardbench" "$scratch/nm"; then
  echo "install: libbenchplatform.so exports names outside platform::cardbench" >&2
  exit 1
fi
pc_flags TRKDRV32 "$libdir/pkgconfig" "-I$prefix/include -L$libdir -lTRKDRV32"
cc -Wall -Wextra -Werror examples/read_tracks.c -o "$scratch/read_tracks" $flags
c++ -Wall -Wextra -Werror tests/install/read_tracks.cpp -o "$scratch/read_tracks_cpp" $flags
# A system's libZUV_USB.so, which finds no reader.
mkdir "$scratch/system"
cc -shared -fPIC -Izuv_usb -x c - -o "$scratch/system/libZUV_USB.so" <<'USB'
#include "ZUV_USB.h"
int32_t Search_USB(UsbInterfaceGuid guid, int32_t* count) { *count = 0; return 0; }
int32_t Connect_USB(UsbInterfaceGuid guid, int32_t index) { return 0; }
int32_t DisConnect_USB(void) { return 1; }
int32_t Write_USB(uint32_t code, const char* data, int32_t length) { return 0; }
int32_t Read_USB(uint32_t code, char* buffer, int32_t* length) { *length = 0; return 0; }
USB

# A random port the simulator can listen on: five tries, each given 10 s to
# say that it serves.
port=""
for _ in 1 2 3 4 5; do
  try=$((20000 + RANDOM % 40000))
  "$prefix/bin/reader_sim" --driver --pty --tcp "$try" >"$scratch/sim.log" 2>&1 &
  sim_pid=$!
  for _ in $(seq 100); do
    grep -q "^serial: " "$scratch/sim.log" && port=$try && break 2
    kill -0 "$sim_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill "$sim_pid" 2>/dev/null || true
  sim_pid=""
done
[ -n "$port" ] || { cat "$scratch/sim.log" >&2; echo "install: reader_sim did not start" >&2; exit 1; }

export LD_LIBRARY_PATH=$libdir ZUV_USB_DEVICE
ZUV_USB_DEVICE=$(sed -n 's/^serial: //p' "$scratch/sim.log")
timeout 60 "$scratch/read_tracks" 127.0.0.1 "$port" | tee "$scratch/tracks"
timeout 60 "$scratch/read_tracks_cpp" usb | tee -a "$scratch/tracks"
# Given a libZUV_USB.so by the loader, the driver takes that one.
system=$(LD_LIBRARY_PATH=$libdir:$scratch/system timeout 60 "$scratch/read_tracks" usb 2>&1 || true)
[ "$system" = "MagUSBOpen: cannot open a session" ] ||
  { echo "install: not the system's USB library: $system" >&2; exit 1; }
unset LD_LIBRARY_PATH
# A host that loads the driver by a relative path and then changes to a folder
# with USB libraries planted where that path would lead still gets the
# driver's own (the planted ones find no reader).
mkdir -p "$scratch/planted/cardbench/usb"
cp "$scratch/system/libZUV_USB.so" "$scratch/planted/"
cp "$scratch/system/libZUV_USB.so" "$scratch/planted/cardbench/usb/"
cc -Wall -Wextra -Werror -x c - -o "$scratch/relative_host" -ldl <<'HOST'
#include <dlfcn.h>
#include <stdint.h>
#include <unistd.h>
int main(int argc, char** argv) {  /* relative_host DRIVER FOLDER: 0 when a USB session opens */
  void* driver = argc == 3 ? dlopen(argv[1], RTLD_NOW) : NULL;
  if (!driver || chdir(argv[2]) != 0) return 2;
  int32_t (*usbOpen)(int32_t) = (int32_t(*)(int32_t))dlsym(driver, "MagUSBOpen");
  return usbOpen && usbOpen(5) != 0 ? 0 : 1;
}
HOST
(cd "$libdir" && timeout 60 "$scratch/relative_host" ./libTRKDRV32.so.2 "$scratch/planted") ||
  { echo "install: a host that changed its folder got a planted USB library" >&2; exit 1; }
unset ZUV_USB_DEVICE
# The card reader_sim plays, once over each link.
card='track 1: CARD BENCH TRACK ONE 0123456789
track 2: 1234567890123456=2512
track 3: 0123456789=0123456789'
diff -u <(printf '%s\n' "$card" "$card") "$scratch/tracks"

wait "$packager_pid" || { cat "$scratch/packager.log" >&2; echo "install: the packager's build failed" >&2; exit 1; }
packager_pid=""
[ ! -e "$packager/tests" ] || { echo "install: a build without tests has tests" >&2; exit 1; }
check_libdir "$scratch/stage/usr/lib64"
for name in TRKDRV32 ZUV_ETHERNET; do pc_flags $name "$scratch/stage/usr/lib64/pkgconfig" "-l$name"; done
# A prefix chosen at install time, the library folder staying as given.
DESTDIR=$scratch/opt cmake --install "$packager" --prefix /opt/cardbench >/dev/null
pc_flags TRKDRV32 "$scratch/opt/usr/lib64/pkgconfig" "-I/opt/cardbench/include -lTRKDRV32"
echo "install: C and C++ hosts read the card over TCP/IP and USB; only public libraries in the library folders"
