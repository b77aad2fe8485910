#include "LaunchModule.h"
#include "TovraServer.h"

std::vector<std::unique_ptr<ServerModule>> ServerModules::all()
{
    std::vector<std::unique_ptr<ServerModule>> modules;
    modules.push_back(std::make_unique<LaunchModule>());
    return modules;
}
