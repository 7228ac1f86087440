// Copies all of one open fork to another: afterwards the destination holds exactly the
// source's bytes and length (an empty source empties the destination).
#pragma once

#include "platform/base/types.h"

void CopyForkData(short sourceFork, short destinationFork);
