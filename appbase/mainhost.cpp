/*
 * Holds the program's single pointer to the current host, without owning it.
 */
#include "appbase/mainhost.h"

namespace glint {

namespace {

TMainHost* host = nullptr;

} // namespace

TMainHost* MainHost()
{
    return host;
}

void SetMainHost(TMainHost* main)
{
    host = main;
}

} // namespace glint
