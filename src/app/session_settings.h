#pragma once

#include "analytics/installer/installer_analytics.h"
#include "install/install_session.h"
#include "settings/installer_settings.h"

// The settings record as the values the session and analytics are built
// with: the only place where the installation's engine meets the settings.
CInstallSession::Options SessionOptionsFrom(const InstallerSettings& settings);
AnalyticsOptions AnalyticsOptionsFrom(const InstallerSettings& settings);
