// The game's program: the entry, which hands over to the application controller with the game's
// application object alive.
#include "app/AppController.h"
#include "story/GameScene.h"

int main(int argc, char** argv)
{
    return AppController::withGame([argc, argv] {
        // The title and the game scene, which the launch and the screens start each other with.
        GameScene::registerStoryScenes();
        return AppController::main(argc, argv);
    });
}
