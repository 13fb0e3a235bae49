// Hands the page-wide services made by `createApp` to every component below it, through the one
// context of the services; each component reads the ones it needs with that service's own
// selector (`useVaultStore()`...).
import type { JSX } from "solid-js";
import { AppServicesContext } from "../core/serviceContext";
import type { AppServices } from "./composition";

export function AppProvider(props: { app: AppServices; children: JSX.Element }): JSX.Element {
  return (
    <AppServicesContext.Provider value={props.app}>{props.children}</AppServicesContext.Provider>
  );
}
