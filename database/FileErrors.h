// A failed system call of the export and file flavours raised as the File Manager's error.
#pragma once

[[noreturn]] void RaiseErrno(int err);
