/*
 * Sets the shared state that every maker-service test starts from, then points the maker's server
 * at the local web server only when it could listen.
 */
#include "support/MakerServerFixture.h"

#include "platform/AppConfig.h"
#include "platform/OpenUrl.h"
#include "store/Globals.h"

#include <QNetworkProxyFactory>

MakerServerFixture::MakerServerFixture()
{
    QNetworkProxyFactory::setUseSystemConfiguration(false);
    Globals::resetToStartValues();
    Globals::currentVersion = 3.0;
    OpenUrl::clearOpened();
    m_listening = m_server.listen();
    if (m_listening)
        AppConfig::setMakerServer(m_server.baseUrl());
}
