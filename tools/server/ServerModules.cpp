#include "LaunchModule.h"
#include "TovraServer.h"
#include "modules/AccountModule.h"
#include "modules/GroupModule.h"
#include "modules/MessageModule.h"
#include "modules/SocialModule.h"

// A new family of verbs is one line here (and its include).
std::vector<std::unique_ptr<ServerModule>> ServerModules::all()
{
    std::vector<std::unique_ptr<ServerModule>> modules;
    modules.push_back(std::make_unique<LaunchModule>());
    modules.push_back(std::make_unique<AccountModule>());
    modules.push_back(std::make_unique<SocialModule>());
    modules.push_back(std::make_unique<MessageModule>());
    modules.push_back(std::make_unique<GroupModule>());
    return modules;
}
