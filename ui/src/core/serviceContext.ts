// The one context of the page-wide services: the composition root's `AppServices` is provided
// once, at the top of the page (`AppProvider`), and each service's selector (`useVaultStore()`,
// `useEventBus()`...) reads its own part of it. Reading outside the provider is a wiring fault,
// so it throws instead of handing back undefined.
import { createContext, useContext } from "solid-js";
import type { AppServices } from "../app/composition";

export const AppServicesContext = createContext<AppServices>();

/** The page-wide services; call while a component is being set up (not later from a handler). */
export function useAppServices(): AppServices {
  const services = useContext(AppServicesContext);
  if (services === undefined) throw new Error("The page-wide services were not provided");
  return services;
}
