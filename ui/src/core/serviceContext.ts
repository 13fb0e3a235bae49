// A context for one page-wide service: the composition root provides the instance, and a
// component reads it with `use()`. Reading a service that nobody provided is a wiring fault,
// so it throws with the service's name instead of handing back undefined.
import {
  createComponent,
  createContext,
  useContext,
  type Component,
  type ContextProviderComponent,
} from "solid-js";

export interface ServiceContext<T> {
  Provider: ContextProviderComponent<T | undefined>;
  // Call while a component is being set up (not later from a handler).
  use(): T;
}

export function serviceContext<T>(name: string): ServiceContext<T> {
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
export function withService<T, P extends object>(
  context: ServiceContext<T>,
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
