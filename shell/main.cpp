// The game's program: the application object and the entry, which hands over to the application
// controller.
#include "app/AppController.h"
#include "story/AppDelegate.h"
#include "story/GameScene.h"

namespace {

// The game's one application object, made before main runs: making it registers it as the
// engine's application.
AppDelegate s_appDelegate;

} // namespace

int main(int argc, char** argv)
{
    // The title and the game scene, which the launch and the screens start each other with.
    GameScene::registerStoryScenes();
    return AppController::main(argc, argv);
}
