// A context of a part's own, outside the page-wide services: a plugin provides the stores it
// was made with to the views it registers, and those views read them with `use()`. Reading a
// context nobody provided is a wiring fault, so it throws with the context's name.
import {
  createComponent,
  createContext,
  useContext,
  type Component,
  type ContextProviderComponent,
} from "solid-js";

export interface LocalContext<T> {
  Provider: ContextProviderComponent<T | undefined>;
  // Call while a component is being set up (not later from a handler).
  use(): T;
}

/** A context named `name` for values of type `T`. */
export function localContext<T>(name: string): LocalContext<T> {
  const context = createContext<T>();
  return {
    Provider: context.Provider,
    use(): T {
      const value = useContext(context);
      if (value === undefined) throw new Error(`${name} was not provided`);
      return value;
    },
  };
}

/**
 * `component` drawn with `value` provided through `context` to it and everything it draws:
 * how a plugin hands its views the stores it was made with.
 */
export function withLocalContext<T, P extends object>(
  context: LocalContext<T>,
  value: T,
  component: Component<P>,
): Component<P> {
  return (props) =>
    createComponent(context.Provider, {
      value,
      get children() {
        return createComponent(component, props);
      },
    });
}
