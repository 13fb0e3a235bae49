import { render } from "solid-js/web";
import { App } from "./app/App";
import "./styles.css";

const root = document.getElementById("root");
if (root === null) {
  throw new Error("[main] The page has no #root element");
}
render(() => <App />, root);
