// The USB transport: the reader's USB library (libZUV_USB.so, see ZUV_USB.h),
// loaded at the first USB open and bound by its five names: the one the loader
// finds by file name (the system's) if any, else our own, kUsbOwnLibrary under
// the real folder of libTRKDRV32.so, taken when it loads (whatever folder the
// host makes current later). The library stays loaded; a load that fails, or
// a library that lacks one of the five, is retried by the next open. All USB
// sessions share the one device connection; the routines do not look at the
// session they are given. Host's thread only.
#pragma once

#include "session.h"

constexpr const char* kUsbLibraryName = "libZUV_USB.so";
// Under the driver's folder and apart from the private libraries that the
// driver's run path reaches, so that the search by name never finds it.
constexpr const char* kUsbOwnLibrary = "cardbench/usb/libZUV_USB.so";

// Loads the library when needed, drops any old connection, looks for the
// device and connects it (once more after a disconnect when the first connect
// fails): 1 connected, 0 failed.
int UsbOpenConn(SessionRecord* session);

// 1 when the device was disconnected, else 0.
int UsbClose(SessionRecord* session);

// What has arrived, without waiting, at most `room` bytes (the library is told
// the room): the count; 0 when nothing came or the read failed.
int UsbReceive(SessionRecord* session, char* buffer, int room);

// 1 sent; 0 failed.
int UsbSend(SessionRecord* session, const char* data, int length);

// Link probe: 1 the device is gone, 0 present.
int UsbCheckAborted(SessionRecord* session);
