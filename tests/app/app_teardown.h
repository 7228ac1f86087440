// Deleting a test's application object, which the program itself never does: with its desktop,
// window placer and windows, and the global scrap file it holds open closed, so that the next
// test of the process can start an application of its own.
#pragma once

class CEditApp;

namespace apptest {

// Deletes the application (when there is one) and sets the pointer to null. The framework's
// check against deleting the application is expected and passed over; others go on as before.
void DeleteTestApplication(CEditApp*& app);

} // namespace apptest
