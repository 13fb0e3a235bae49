// The store the navigation trail's view works with: the one the plugin was made with,
// provided to the view when the manifest declares it.
import type { TrailStore } from "../../core/hostStores";
import { localContext } from "../../core/localContext";

export interface TrailStores {
  trailStore: TrailStore;
}

export const TrailStoresContext = localContext<TrailStores>("The navigation trail's stores");
export const useTrailStores = TrailStoresContext.use;
