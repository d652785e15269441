#pragma once

#include "support/HttpTestServer.h"
#include "support/TempHome.h"

// What every test of the maker's services starts from: a temporary HOME, the settings at their
// start values with version 3.0, no proxy, and the maker's server set to a local web server.
// Check listening() before use.
class MakerServerFixture
{
public:
    MakerServerFixture();

    bool listening() const { return m_listening; }
    TempHome& home() { return m_home; }
    HttpTestServer& server() { return m_server; }

private:
    TempHome m_home;
    HttpTestServer m_server;
    bool m_listening = false;
};
