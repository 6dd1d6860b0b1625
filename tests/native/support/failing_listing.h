#pragma once
// Folder listings that fail part-way, as on a failing USB or network disk. A
// program linking this gets a readdir of its own, which the shared libraries
// (the standard library's directory_iterator among them) call in place of the
// system's; it passes every call through until armed.
namespace zelvo::testing {

// The next listing calls give `entries` more entries ("." and ".." count),
// then one call fails with EIO; later calls pass through again.
void fail_listing_after(int entries);

// Whether the armed failure is still to come.
bool listing_failure_pending();

}  // namespace zelvo::testing
