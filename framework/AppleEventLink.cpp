/*
 * Keeps the current-event pointer and a copied table of service callbacks, initially all null.
 */
#include "framework/AppleEventLink.h"

CAppleEvent* gCurrentAppleEvent = nullptr;

namespace {
AppleEventServices gServices;
}

void SetAppleEventServices(const AppleEventServices& services) { gServices = services; }
const AppleEventServices& GetAppleEventServices() { return gServices; }
