#include "platform/Log.h"

int main() {
    lx::Log::Info("lexorra: engine skeleton");
    return 0;
}
