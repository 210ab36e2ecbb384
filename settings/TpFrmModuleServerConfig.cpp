/*
 * Gives the settings instance pointer its storage, starting at null.
 */
#include "settings/TpFrmModuleServerConfig.h"

TpFrmModuleServerConfig *pFrmModuleServerConfig = nullptr;
