/*
 * Each state here is derived from one that Renderer::states() already offers: it is looked up by
 * name, its setter runs first, and a further setter then changes the same model. The view comes
 * from the base state, while the name and the conditions are the new state's own.
 */
#include "ExtraPreviewStates.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "PendrowelDisplay/model/Model.h"
#include "PendrowelDisplay/preview/Renderer.h"

namespace {

// The screenshot mode's state of this name, with more fields set after its own.
preview::State after(const std::string &name,
                     std::string newName,
                     std::function<void(Model &)> more,
                     PreviewConditions conditions = {})
{
    const std::vector<preview::State> states = Renderer::states();
    const auto found = std::find_if(states.begin(), states.end(), [&](const preview::State &state) {
        return state.name == name;
    });
    // A base name that is no longer in the list throws as soon as the states are built.
    if (found == states.end()) {
        throw std::logic_error("no screenshot state " + name);
    }
    // `states` ends with this call, so the new state holds copies of the setter and view.
    // Conditions of the base state are not inherited: without an argument they are the defaults.
    return {std::move(newName),
            [set = found->set, more = std::move(more)](Model &model) {
                set(model);
                more(model);
            },
            found->view,
            conditions};
}

} // namespace

std::vector<preview::State> extraPreviewStates()
{
    return {
        after("menu-live", "menu-live-details", [](Model &model) { model.setShowDetails(true); }),
        after("menu-idle",
              "menu-idle-code-entry",
              [](Model &model) {
                  model.setShowCodeEntry(true);
                  model.setRoom("abc-234");
              }),
        after("menu-live", "menu-live-lid-closed", [](Model &) {}, {.lidClosed = true}),
        after(
            "menu-link",
            "menu-link-failed",
            [](Model &model) {
                // Runs after the setter of "menu-link", so it overrides any code set there.
                model.setLinkCode(std::nullopt);
                model.setLinkStatus(
                    "Could not reach the service. Check the internet connection, then try again.");
            }),
        after("setup", "setup-no-permissions", [](Model &) {}, {.permissionsGiven = false}),
    };
}
