#pragma once
// The services the app context holds for the run: the progress store (its own object,
// "GameShareData"), the server client (the context's child "ParseService") and the social
// service. Every run of the game installs their maker before it first asks for the context; the
// scene registrations do it, so does a stage opened without the menus.

class GameSystem;

// Makes the services of `context` (what GameSystem::Instance() runs once installed).
void MakeGameServices(GameSystem& context);
// Has every context made from now on get its services.
void InstallGameServices();
